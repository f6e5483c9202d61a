# Velmora: `make test` builds and tests everything; `make run` starts the launcher under Wine.
BUILD ?= build
JOBS ?= $(shell nproc)
NATIVE := $(BUILD)/native
ASAN := $(BUILD)/asan
WIN := $(BUILD)/win64
WINEPREFIX_DIR := $(abspath $(WIN))/wine
CMAKE := cmake -G Ninja -Wno-dev

.PHONY: all deps native asan win64 test test-native test-asan test-win64 run bench fuzz soak

all: native win64

deps:
	@scripts/install-deps

native: deps
	@$(CMAKE) -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(NATIVE) -j $(JOBS)

asan: deps
	@$(CMAKE) -S . -B $(ASAN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON >/dev/null
	cmake --build $(ASAN) -j $(JOBS)

win64: native
	@$(CMAKE) -S . -B $(WIN) -DCMAKE_BUILD_TYPE=Release -DVELMORA_HOST_TOOLS=$(abspath $(NATIVE))/hosttools \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake >/dev/null
	cmake --build $(WIN) -j $(JOBS)

test-native: native
	ctest --test-dir $(NATIVE) --output-on-failure -j $(JOBS)

test-asan: asan
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

test-win64: win64
	scripts/wine-session $(WINEPREFIX_DIR) ctest --test-dir $(WIN) --output-on-failure -j 4 --repeat until-pass:2

test: test-native test-asan test-win64

# The session lasts while the game the launcher's Start ran is open.
run: win64
	scripts/wine-session $(WINEPREFIX_DIR) sh -c 'scripts/wine-run "$$1" $(WIN)/bin/prelude.exe; scripts/wine-wait "$$1" game.exe' \
	  run $(WINEPREFIX_DIR)

# The long run under Wine, not part of test: hot reloads while the game runs, then play mode, with
# the game's memory sampled throughout (tests/host/modes_soak.sh; SOAK_ARGS="CYCLES PLAY_SECONDS").
soak: win64
	tests/host/modes_soak.sh $(WIN)/bin $(WIN)/deps/entity/entity_b.dll $(WIN)/soak $(SOAK_ARGS)

# Fuzz targets: build/fuzz/**/fuzz_*, each with the seed corpus the build writes beside it; run one
# with e.g. build/fuzz/tests/libs/fuzz_tga -max_total_time=600 CORPUS build/fuzz/tests/libs/fuzz_tga.seeds
# (new inputs go into the folder CORPUS). Undefined behaviour stops a run like a crash.
fuzz: deps
	@CC=clang CXX=clang++ $(CMAKE) -S . -B $(BUILD)/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_FUZZ=ON >/dev/null
	cmake --build $(BUILD)/fuzz -j $(JOBS)

bench: native
	@scripts/install-deps lua5.4
	@for b in $(NATIVE)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done; true
