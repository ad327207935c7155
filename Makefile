# The two everyday commands: `make play` and `make test`.
PRESET ?= dev
ifeq ($(CI),true)
TEST_PRESET := ci
else
TEST_PRESET := $(PRESET)
endif

.PHONY: deps play test asan bench format tidy clean

deps:
	@bash tools/deps.sh

play: deps
	cmake --preset release
	cmake --build --preset release --target plonk
	./build/release/app/plonk

test: deps
	cmake --workflow --preset $(TEST_PRESET)

asan: deps
	cmake --workflow --preset asan

bench: deps
	cmake --preset release
	cmake --build --preset release
	@for b in build/release/bench/bench_*; do echo "== $$b"; $$b; done

format:
	clang-format -i $$(git ls-files '*.cpp' '*.hpp')

clean:
	rm -rf build

# Naming check (.clang-tidy) over the sources, on the release build's compile commands.
tidy: deps
	cmake --preset release
	run-clang-tidy -p build/release -quiet '$(CURDIR)/src/'
