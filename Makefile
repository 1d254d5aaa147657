# Front door: every target installs missing dependencies first.
RELEASE := build/release
ASAN    := build/asan
BENCH   := build/bench
FUZZ    := build/fuzz
TSAN    := build/tsan
CMAKE_COMMON := -G Ninja -Wno-dev
JOBS ?= 2

.PHONY: all deps release run test bench fuzz clean

all: release

deps:
	@scripts/install-deps

release: deps
	@cmake -S . -B $(RELEASE) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: release
	@cd $(RELEASE) && ./velmora demo $(ARGS)

# The surface loader's thread tests also run under ThreadSanitizer, which cannot share a
# build with AddressSanitizer; the full suite runs last so ctest's summary ends the output.
test: deps
	@cmake -S . -B $(TSAN) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target velmora_stage_tests
	@$(TSAN)/tests/stage/velmora_stage_tests --gtest_brief=1
	@cmake -S . -B $(ASAN) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN) -j $(JOBS)
	@cd $(ASAN) && ctest --output-on-failure -j $(JOBS)

bench: deps
	@cmake -S . -B $(BENCH) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON >/dev/null
	@cmake --build $(BENCH) -j $(JOBS)
	@bench/run $(BENCH)

fuzz: deps
	@cmake -S . -B $(FUZZ) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=OFF -DVELMORA_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS)

clean:
	rm -rf build

# Installs the release binaries, man pages, desktop entry, icon and the .pfs MIME type
# under PREFIX (default /usr/local), below DESTDIR when given.
PREFIX ?= /usr/local
DEB := build/deb
.PHONY: install deb

install: deps
	@cmake -S . -B $(RELEASE) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)
	@DESTDIR="$(DESTDIR)" cmake --install $(RELEASE)

# The Debian package (installs under /usr) in build/deb.
deb: deps
	@cmake -S . -B $(DEB) $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF \
	  -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
	@cmake --build $(DEB) -j $(JOBS)
	@cd $(DEB) && cpack -G DEB
