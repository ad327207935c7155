#!/usr/bin/env python3
"""The page's sharing picture: the title screen as plonk-replay shoots it, at 4:3 as the game is
shown, in the middle of a 1200x630 picture (the size sites show a shared link's picture at).

    share_picture.py PLONK_REPLAY OUT.png
"""
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image

WIDTH, HEIGHT = 1200, 630


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: share_picture.py PLONK_REPLAY OUT.png")
    runner, out = sys.argv[1], pathlib.Path(sys.argv[2])
    with tempfile.TemporaryDirectory() as work:
        script = pathlib.Path(work, "title.txt")
        # The title once its caption is up (as docs/demo.txt shoots it).
        script.write_text("699 shot title\n699 stop\n")
        subprocess.run([runner, str(script), str(pathlib.Path(work, "out"))], check=True,
                       stdout=subprocess.DEVNULL)
        title = Image.open(pathlib.Path(work, "out", "title.png")).convert("RGB")
    # 320x200 shown at 4:3, as high as the picture: the box filter keeps each game pixel flat and
    # blends only the rows and columns that straddle an edge, as the game's own scaler does.
    shown = title.resize((HEIGHT * 4 // 3, HEIGHT), Image.BOX)
    picture = Image.new("RGB", (WIDTH, HEIGHT), (0, 0, 0))
    picture.paste(shown, ((WIDTH - shown.width) // 2, 0))
    out.parent.mkdir(parents=True, exist_ok=True)
    picture.save(out, optimize=True)


if __name__ == "__main__":
    main()
