# Set-up and everyday commands.  `make demo` documents the example
# application; `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all build setup-build setup-package setup-test demo test asan bench bench-scale package install uninstall clean

all: build

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# Set-up: install the missing Debian packages (tools/setup.sh says how when
# it cannot install them itself).
setup-build:
	tools/setup.sh build

setup-package:
	tools/setup.sh package

setup-test:
	tools/setup.sh test

# Only the program: the tests are built by `make test`.
demo: setup-build
	$(MAKE) $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target vexo
	./$(BUILD)/vexo "examples/*.*"

test: setup-test
	$(MAKE) build
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Times every run kind against the plain tools on a generated application
# (tools/bench.py says how).
bench: setup-test
	$(MAKE) build
	python3 tools/bench.py --vexo $(BUILD)/vexo

# Every run from 1,000 to 32,000 programs: its growth per doubling and peak
# memory (long, and about 4 GB of disk at the top; not part of CI).
bench-scale: setup-test
	$(MAKE) build
	python3 tools/bench.py --vexo $(BUILD)/vexo --scale

asan:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DVEXO_SANITIZE=ON -DVEXO_WERROR=ON -DCMAKE_BUILD_TYPE=Debug"

PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package (build/vexo_VERSION_ARCH.deb); tools/check_package.sh
# unpacks it and runs what it holds.
package: setup-package
	$(MAKE) build
	cd $(BUILD) && cpack -G DEB

uninstall:
	@if [ -f $(BUILD)/install_manifest.txt ]; then xargs rm -f < $(BUILD)/install_manifest.txt; fi

clean:
	rm -rf build build-asan build-clang build-tidy
