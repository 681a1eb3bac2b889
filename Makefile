# make demo: simulated modules and the tool.  make test: the main build, its tests and the quick
# gates, in minutes.  make check: everything CI runs (.ci/run), as named phases with logs in
# build-logs/ (scripts/check.sh says which and how to add one).
BUILD ?= build
JOBS ?= $(shell nproc)
export BUILD JOBS

.PHONY: all deps build test check demo windows package ansible bench lint fuzz sanitizers clean

all: build

deps:
	@scripts/install-deps.sh

# The main tree, configured as `make test` tests it and `make package` packs it.
build: deps
	@bash -c '. scripts/lib/trees.sh && configure_main'
	cmake --build $(BUILD) -j $(JOBS)

test: deps
	scripts/check.sh test

check: deps
	scripts/check.sh check

demo: build
	scripts/demo.sh $(BUILD)

# The Ansible collection nodewright.site: dist/nodewright-site-<version>.tar.gz.
ansible: deps
	ansible-galaxy collection build ansible --output-path dist --force

# The burst, plan and page benchmarks (need root for their network namespaces): figures only,
# never part of `make test` or `make check`.
bench: build
	bench/burst.sh $(BUILD)
	bench/plan.sh $(BUILD)
	bench/web.sh $(BUILD)

# clang-tidy over the project's sources (scripts/test-lint.sh).
lint: deps
	scripts/test-lint.sh

# The libFuzzer targets, built in the ASan tree and run for FUZZ_SECONDS each.
fuzz: deps
	scripts/test-fuzz.sh

# The ASan+UBSan and TSan builds and their tests.
sanitizers: deps
	scripts/test-sanitizers.sh

# Windows programs from the same source: x86-64 (build-win64) and i686 (build-win32), their tests
# under Wine, and their zips dist/nodewright-<version>-win64.zip and -win32.zip.
windows: deps
	scripts/test-windows.sh
	scripts/test-zips.sh

# The Debian packages nodewright and nodewright-cli in dist/, made by CPack from the main tree,
# and their gate (lintian, contents, install, run, purge; installing needs root).
package: deps
	scripts/gate-package.sh

clean:
	rm -rf $(BUILD) build-* dist
