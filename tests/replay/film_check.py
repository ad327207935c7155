#!/usr/bin/env python3
"""Films the whole autoplay game and reads the GIF back with Pillow (not the writer's library).

film_check.py PLONK_REPLAY GAME_SCRIPT WORKDIR

The game script is replayed with `0 film game` and with shots at sampled frame periods added;
each sampled frame of the GIF must hold exactly the shot's palette indices, and the GIF must
carry the PNG's palette, loop for ever, give every frame a delay of whole 2-hundredth frames,
have merged identical frames, and end with the last frame before the program's end.
"""
import os
import subprocess
import sys

try:
    from PIL import GifImagePlugin, Image
except ImportError:
    sys.exit("film_check: Pillow is missing (Debian package python3-pil; make deps installs it)")

A, B = 1193182, 2048 * 50  # frame k is at period floor(k * A / B) after the film's start


def frame_period(k):
    return k * A // B


def frames_through(period):
    """How many frames are at or before period."""
    return ((period + 1) * B - 1) // A + 1


def build_script(game_lines, samples):
    """The game's events with `0 film game` first and a shot per sampled frame, in period order
    (a shot after the game's own events of its period). The sound line is left out: the
    pictures do not depend on it."""
    timed = []
    for order, line in enumerate(game_lines):
        text = line.split("#", 1)[0].split()
        if not text or not text[0].isdigit():
            continue
        timed.append((int(text[0]), 0, order, " ".join(text)))
    timed.append((0, -1, 0, "0 film game"))
    for k in samples:
        p = frame_period(k)
        timed.append((p, 1, k, f"{p} shot f{k}"))
    timed.sort()
    return "".join(entry[3] + "\n" for entry in timed)


def main():
    replay, game_script, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    with open(game_script) as f:
        game_lines = f.read().splitlines()

    # Spread over the whole game (about 15,000 frames), plus runs of neighbours: stretches
    # where the game waits over several frames, and where it draws between every two.
    samples = sorted(set(list(range(0, 15000, 499)) + list(range(3, 9)) + list(range(700, 706)) +
                         list(range(7000, 7004)) + list(range(15030, 15075))))
    script_path = os.path.join(work, "film.txt")
    with open(script_path, "w") as f:
        f.write(build_script(game_lines, samples))
    run = subprocess.run([replay, script_path, os.path.join(work, "out")], capture_output=True,
                         text=True, timeout=600)
    if run.returncode != 0:
        sys.exit(f"film_check: plonk-replay exited {run.returncode}: {run.stderr}")
    last = run.stdout.strip().splitlines()[-1]
    if not last.startswith("ended at "):
        sys.exit(f"film_check: the game did not end by itself: {last}")
    end = int(last.split()[-1])

    # Only frames before the end were shot; the run ended inside the period `end`.
    out = os.path.join(work, "out")
    shots = {k: os.path.join(out, f"f{k}.png") for k in samples if frame_period(k) < end}
    missing = [k for k, path in shots.items() if not os.path.exists(path)]
    if missing:
        sys.exit(f"film_check: shots missing for frames {missing[:5]}")

    # Keep every frame in palette mode: the GIF has one palette only.
    GifImagePlugin.LOADING_STRATEGY = GifImagePlugin.LoadingStrategy.RGB_AFTER_DIFFERENT_PALETTE_ONLY
    failures = []
    gif = Image.open(os.path.join(out, "game.gif"))
    if gif.info.get("version") != b"GIF89a":
        failures.append(f"version {gif.info.get('version')}")
    if gif.info.get("loop") != 0:
        failures.append(f"loop {gif.info.get('loop')} (0 is for ever)")
    if gif.size != (320, 200):
        failures.append(f"size {gif.size}")
    png_palette = Image.open(shots[0]).getpalette()
    if gif.getpalette() != png_palette or len(png_palette) != 768:
        failures.append("the GIF's palette is not the PNG's")

    wanted = sorted(shots)
    checked = 0
    film_frame = 0  # the first film frame of the current GIF frame
    longest = 0
    gif_frames = 0
    for index in range(gif.n_frames):
        gif.seek(index)
        duration = gif.info["duration"]  # milliseconds
        gif_frames += 1
        if duration <= 0 or duration % 20 != 0:
            failures.append(f"GIF frame {index}: delay {duration} ms")
            break
        longest = max(longest, duration)
        covered = duration // 20
        while wanted and wanted[0] < film_frame + covered:
            k = wanted.pop(0)
            if gif.mode != "P":
                failures.append(f"GIF frame {index} is in mode {gif.mode}")
            elif gif.tobytes() != Image.open(shots[k]).tobytes():
                failures.append(f"frame {k} (period {frame_period(k)}, GIF frame {index}) "
                                "differs from its shot")
            checked += 1
        film_frame += covered

    expected_frames = frames_through(end - 1)
    if film_frame != expected_frames:
        failures.append(f"the film holds {film_frame} frames; the periods before {end} "
                        f"have {expected_frames}")
    if checked < 20 or wanted:
        failures.append(f"only {checked} sampled frames found in the GIF")
    if gif_frames >= film_frame or longest <= 20:
        failures.append(f"no frames were merged ({gif_frames} GIF frames for {film_frame})")

    for failure in failures:
        print("film_check:", failure)
    print(f"film_check: {checked} sampled frames compared with their shots, "
          f"{len(failures)} failures; {gif_frames} GIF frames hold {film_frame} film frames; "
          f"longest still {longest} ms")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
