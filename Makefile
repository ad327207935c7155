# The two everyday commands: `make play` and `make test`.
PRESET ?= dev
ifeq ($(CI),true)
TEST_PRESET := ci
else
TEST_PRESET := $(PRESET)
endif

# ctest runs as many tests at once as the machine has cores; Ninja builds likewise.
export CTEST_PARALLEL_LEVEL ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps play play-build install uninstall test asan tsan bench soak soak-window random-play fuzz package format tidy clean web web-build web-serve \
  docs-media windows windows-reproducible windows-test

deps:
	@bash tools/deps.sh

# Only what playing needs: SDL2, libpng, giflib, the compiler and CMake; the game and the
# runner are built.
play: play-build
	./build/play/app/plonk
play-build:
	@bash tools/deps.sh play
	cmake --preset play
	cmake --build --preset play

# plonk and plonk-replay, their man pages, the desktop entry, the icons and the metainfo, under
# PREFIX (bin/, share/); uninstall removes exactly what install puts there.
# sudo make install PREFIX=/usr/local installs them for everyone.
PREFIX ?= $(HOME)/.local
install: play-build
	bash tools/install.sh install build/play "$(PREFIX)"
uninstall:
	bash tools/install.sh uninstall build/play "$(PREFIX)"

test: deps
	cmake --workflow --preset $(TEST_PRESET)

# The game in a web page: a static folder, build/web, for any web server. With
# PUBLIC_URL=https://example.org/plonk/ (where it is published) the page gets absolute sharing
# tags and a picture of the title screen, which the runner makes first.
PUBLIC_URL ?=
# (Debian's python3, which has Pillow: python3-pil.)
SHARE_PICTURE := build/web-share/share.png
web:
	@bash tools/deps.sh web
	$(if $(PUBLIC_URL),@bash tools/deps.sh build)
	@$(MAKE) --no-print-directory web-build
web-build:
ifneq ($(PUBLIC_URL),)
	cmake --preset release
	cmake --build --preset release --target plonk-replay
	/usr/bin/python3 tools/share_picture.py build/release/app/plonk-replay $(SHARE_PICTURE)
endif
	bash web/install.sh
	cmake --preset web -DPLONK_PUBLIC_URL="$(PUBLIC_URL)" \
	  -DPLONK_SHARE_IMAGE="$(if $(PUBLIC_URL),$(CURDIR)/$(SHARE_PICTURE))"
	cmake --build --preset web
	@echo "web: the page is in build/web (make web-serve serves it)"
# make web-serve PORT=8001 HOST=0.0.0.0 to serve it elsewhere.
PORT ?= 8000
HOST ?= 127.0.0.1
web-serve:
	@test -f build/web/index.html || $(MAKE) --no-print-directory web
	node web/serve.js build/web $(PORT) $(HOST)

asan:
	@bash tools/deps.sh clang
	cmake --workflow --preset asan

# The threads' shared state under ThreadSanitizer: the host tests, the SDL tests and the window.
tsan: deps
	cmake --workflow --preset tsan

bench: deps
	cmake --preset release
	cmake --build --preset release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

# Ten hours of virtual play in one headless run; memory and speed must hold.
soak: deps
	cmake --preset release
	cmake --build --preset release --target soak

# Half an hour (MINUTES) of autoplay in the real window under Xvfb, its sound through a PulseAudio
# null sink: memory, threads and descriptors must stay flat.
MINUTES ?= 30
soak-window: deps
	cmake --preset release
	cmake --build --preset release --target plonk
	python3 bench/soak_window.py build/release/app/plonk --minutes $(MINUTES)

# Random play over many more seeds than the test suite runs (5 million periods each).
SEEDS ?= 40
random-play: deps
	cmake --preset release
	cmake --build --preset release --target plonk_game_tests
	PLONK_RANDOM_PLAY_SEEDS=$(SEEDS) ./build/release/tests/plonk_game_tests --gtest_filter='RandomPlay.*'

# The script reader and the watch's reader under libFuzzer (clang 14), side by side, for
# FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz:
	@bash tools/deps.sh clang
	bash tools/fuzz.sh $(FUZZ_SECONDS)

# The README's pictures, replayed from docs/demo.txt: the same bytes on every run.
DOCS_MEDIA := title.png play.gif champion.png
docs-media: deps
	cmake --preset release
	cmake --build --preset release --target plonk-replay
	rm -rf build/docs-media
	./build/release/app/plonk-replay docs/demo.txt build/docs-media
	cd build/docs-media && cp $(DOCS_MEDIA) $(CURDIR)/docs/

# The Debian package build/package/plonk_VERSION_ARCH.deb: a release build of the game and the
# runner without tests or benchmarks, with Debian's hardening flags, laid out as Debian has
# games (/usr/games/plonk).
package: export DEB_BUILD_MAINT_OPTIONS = hardening=+all
package:
	@bash tools/deps.sh package
	cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DPLONK_BUILD_TESTS=OFF \
	  -DPLONK_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games \
	  -DPLONK_INSTALL_LICENSE=OFF \
	  -DCMAKE_CXX_FLAGS="$$(dpkg-buildflags --get CPPFLAGS) $$(dpkg-buildflags --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(dpkg-buildflags --get LDFLAGS)"
	cmake --build build/package --target package

# plonk.exe and plonk-replay.exe for 64-bit Windows, cross-built with MinGW-w64 on SDL2, libpng,
# zlib and giflib built from Debian's sources of the Linux build's versions, packed in
# build/windows/plonk-VERSION-windows-x64.zip. windows-test runs them under Wine.
windows:
	@bash tools/deps.sh windows
	bash tools/windows/deps.sh
	cmake --preset windows
	cmake --build --preset windows
	bash tools/windows/package.sh
# The same zip again from a second build of the programs in another folder, byte for byte.
windows-reproducible:
	@test -f build/windows/build/app/plonk.exe || $(MAKE) --no-print-directory windows
	bash tools/windows/check_reproducible.sh
windows-test:
	@test -f build/windows/build/app/plonk.exe || $(MAKE) --no-print-directory windows
	cmake --preset $(TEST_PRESET)
	cmake --build --preset $(TEST_PRESET) --target plonk plonk-replay
	bash tests/windows/run_wine_tests.sh build/$(TEST_PRESET)/app build/windows/build

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build

# Naming check (.clang-tidy) over the sources, on the release build's compile commands.
tidy: deps
	cmake --preset release
	run-clang-tidy -p build/release -quiet '$(CURDIR)/src/'
