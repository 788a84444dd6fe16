# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian machine: they install what is missing first.
# What building the programs needs; `make release`, `make install` and
# `make deb` install no more than this (and the packaging tools).
BUILD_PACKAGES := cmake ninja-build g++ pkg-config libsqlite3-dev libpq-dev
# What the tests, the sanitizer build and the benchmarks need besides
# (xvfb, xdotool, x11-apps, python3 and the emulators: the real-emulator
# tests, tests/emulators/).
TEST_PACKAGES := clang libclang-rt-14-dev postgresql libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev \
                 sqlite3 tmux xvfb xdotool x11-apps python3 xterm kitty rxvt-unicode alacritty
PACKAGES := $(BUILD_PACKAGES) $(TEST_PACKAGES)
# Manual-page lint and Debian packaging (the install and package checks use them).
PACKAGE_TOOLS := mandoc dpkg-dev
# Making and checking the package alone.
DEB_TOOLS := dpkg-dev lintian
RUN_DIR  := run
PREFIX   ?= /usr/local

.PHONY: deps build-deps build build-asan run test test-default test-asan bench clean release install deb

# Installs those of the Debian packages named in $(1) that are missing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES) $(PACKAGE_TOOLS))

build-deps:
	$(call install_missing,$(BUILD_PACKAGES))

build: deps
	cmake --preset default >/dev/null
	cmake --build --preset default

build-asan: deps
	cmake --preset asan >/dev/null
	cmake --build --preset asan

# Starts the tracking program in ./run, a data directory with the help file.
run: build
	@mkdir -p $(RUN_DIR)
	@cp help/DESK.HLP $(RUN_DIR)/DESK.HLP
	cd $(RUN_DIR) && ../build/default/deskmain

test-default: build
	ctest --preset default

test-asan: build-asan
	ctest --preset asan

test: test-default test-asan

bench: build
	@echo "Benchmarks are in build/default/bench/ (bench_engine, ...); see README."

# The two programs alone (no tests), for installing and packaging.
release: build-deps
	cmake --preset release >/dev/null
	cmake --build --preset release

# make install PREFIX=/usr/local DESTDIR=/tmp/stage
install: release
	DESTDIR="$(DESTDIR)" cmake --install build/release --prefix "$(PREFIX)"

# build/deb/deskwatch_<version>_<arch>.deb, checked with lintian.
deb: release
	$(call install_missing,$(DEB_TOOLS))
	rm -rf build/deb
	cd build/release && cpack -G DEB -B ../deb
	lintian --info build/deb/deskwatch_*.deb

clean:
	rm -rf build
