# make run   installs what is missing, builds, lays out build/vesk0000/ and starts vesk
# make test  the same without starting, then runs every test headless
# make bench builds and runs the benchmarks
# make fuzz  builds the fuzzers (clang, sanitizers; build/fuzz) and runs each for FUZZ_SECONDS

BUILD_DIR      ?= build/obj
PROGRAM_FOLDER ?= $(CURDIR)/build/vesk0000
JOBS           ?= $(shell nproc)
CMAKE_ARGS     ?=
FUZZ_DIR       ?= build/fuzz
FUZZ_SECONDS   ?= 60
FUZZ_PARALLEL  ?= 4
FUZZ_TARGETS   ?=

.PHONY: all deps configure build run test bench fuzz-build fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DVESK_PROGRAM_FOLDER=$(PROGRAM_FOLDER) $(CMAKE_ARGS) >/dev/null

build: configure
	@start=$$(date +%s); \
	cmake --build $(BUILD_DIR) -j $(JOBS); rc=$$?; \
	echo "build time: $$(( $$(date +%s) - start )) s"; exit $$rc

run: build
	@cd $(PROGRAM_FOLDER) && ./vesk

test: build
	@start=$$(date +%s); \
	bash scripts/run-tests.sh $(BUILD_DIR) $(JOBS); rc=$$?; \
	echo "test time: $$(( $$(date +%s) - start )) s"; exit $$rc

bench: build
	@cmake --build $(BUILD_DIR) --target bench

fuzz-build: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DVESK_FUZZ=ON -DVESK_WERROR=OFF \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DVESK_PROGRAM_FOLDER=$(abspath $(FUZZ_DIR))/vesk0000 >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzzers -j $(JOBS)

# FUZZ_TARGETS="pfmfont ftplist" runs only those; FUZZ_PARALLEL fuzzers run at a time, niced.
fuzz: fuzz-build
	@bash scripts/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

clean:
	rm -rf build
