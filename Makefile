# Halcyr Kestrow: one Makefile drives the interface build (npm), the native build (CMake)
# and every test suite. `make run` and `make test` install what is missing first.

BUILD    ?= build
JOBS     ?= $(shell nproc)
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all setup ui native build run test test-native test-ui test-e2e lint bench clean

all: build

setup:
	@scripts/setup.sh

ui:
	cd ui && npm run build

native:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) > $(BUILD).configure.log || (cat $(BUILD).configure.log; exit 1)
	cmake --build $(BUILD) -j $(JOBS)

build: ui native

run: setup build
	@scripts/run.sh

test: setup build
	$(MAKE) --no-print-directory test-native test-ui test-e2e

# C++ units, the devservice over real sockets, and the host under Xvfb.
test-native:
	cd $(BUILD) && xvfb-run -a -s "-screen 0 1600x1000x24" ctest --output-on-failure -j 2

test-ui:
	cd ui && npm run test

test-e2e:
	cd ui && npm run e2e

lint:
	scripts/lint.sh

bench: setup build
	scripts/bench.sh

clean:
	rm -rf $(BUILD) ui/dist assets/*.cpp assets/*.h
