# Set-up and everyday commands. `make run` and `make test` work on a fresh
# Debian machine: they install what is missing first.
PACKAGES := cmake ninja-build g++ clang libclang-rt-14-dev pkg-config libsqlite3-dev \
            libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev sqlite3 tmux
RUN_DIR  := run

.PHONY: deps build build-asan run test test-default test-asan bench clean

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq $$missing; \
	fi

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

clean:
	rm -rf build
