# make demo: simulated modules and the tool.  make test: every test.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test check demo windows package bench lint fuzz clean

all: build

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	scripts/test.sh

# Every gate script scripts/check-*.sh (the browser test among them), one after another.
check: build
	set -e; for gate in scripts/check-*.sh; do echo "== $$gate"; $$gate $(BUILD); done

demo: build
	scripts/demo.sh $(BUILD)

# The burst, plan and page benchmarks (need root for their network namespaces): figures only,
# never part of `make test`.
bench: build
	bench/burst.sh $(BUILD)
	bench/plan.sh $(BUILD)
	bench/web.sh $(BUILD)

# Windows programs from the same source: x86-64 (build-win64) and i686 (build-win32), and their
# zips dist/nodewright-<version>-win64.zip and -win32.zip.
windows: deps
	scripts/test-windows.sh --build-only
	cmake --build build-win64 --target windows-zip
	cmake --build build-win32 --target windows-zip

# The Debian packages nodewright and nodewright-cli in dist/ (built in build-package).
package: deps
	scripts/package.sh

clean:
	rm -rf $(BUILD) build-* dist
