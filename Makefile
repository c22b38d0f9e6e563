# make run   installs what is missing, builds, lays out build/vesk0000/ and starts vesk
# make test  the same without starting, then runs every test headless
# make bench builds and runs the benchmarks

BUILD_DIR      ?= build/obj
PROGRAM_FOLDER ?= $(CURDIR)/build/vesk0000
JOBS           ?= $(shell nproc)
CMAKE_ARGS     ?=

.PHONY: all deps configure build run test bench clean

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

clean:
	rm -rf build
