# make demo: simulated modules and the tool.  make test: every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test demo windows bench lint fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	scripts/test.sh

demo: build
	scripts/demo.sh $(BUILD)

# The burst and plan benchmarks (need root for their network namespaces): figures only, never part
# of `make test`.
bench: build
	bench/burst.sh $(BUILD)
	bench/plan.sh $(BUILD)

# Windows programs from the same source: x86-64 (build-win64) and i686 (build-win32).
windows: deps
	scripts/test-windows.sh --build-only

clean:
	rm -rf $(BUILD) build-*
