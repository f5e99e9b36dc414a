# Entry points for building, testing and trying the player.
JOBS ?= 2
BUILD_TYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 30
# A single input taking longer than this is a finding (seconds). Media inputs
# get more: above the media library's own bounds (10 s to open, 5 s a read), so
# an input that waits (a network address, a stuck loop) is still a finding.
FUZZ_TIMEOUT ?= 10
FUZZ_MEDIA_TIMEOUT ?= 25

.PHONY: all deps build test test-asan test-tsan bench fuzz demo demo-snapshots clean

all: build

deps:
	scripts/install-deps.sh

build/build.ninja:
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)

build: deps build/build.ninja
	cmake --build build -j $(JOBS)

test: build
	ctest --test-dir build --output-on-failure -j $(JOBS)

build-asan/build.ninja:
	cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVIV_SANITIZE=ON

# intercept_tls_get_addr=0: this compiler's sanitizer runtime (GCC 12) can take a
# dynamic TLS block of a loaded library (Mesa's driver) for an old glibc layout,
# and the leak checker's tracer then crashes at exit ("Tracer caught signal 11")
# after a test has passed, reporting no leak.
test-asan: deps build-asan/build.ninja
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

build-tsan/build.ninja:
	cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIV_TSAN=ON

# Only the suites labelled "threads" start threads of ours.
test-tsan: deps build-tsan/build.ninja
	cmake --build build-tsan -j $(JOBS) --target viv_thread_suites
	# LP_NUM_THREADS=0: Mesa's software renderer draws on the calling thread; its own
	# threads are not instrumented and would be reported as racing.
	LP_NUM_THREADS=0 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --test-dir build-tsan -L threads --no-tests=error --output-on-failure -j $(JOBS)

build-bench/build.ninja:
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVIV_BENCH=ON -DVIV_TESTS=OFF

# The player benchmarks open a real window: they run under a virtual X server
# of 1920 x 1080. The memory one plays for BENCH_MEMORY_MINUTES.
XVFB_RUN ?= xvfb-run -a -s "-screen 0 1920x1080x24"
BENCH_MEMORY_MINUTES ?= 10

bench: deps build-bench/build.ninja
	cmake --build build-bench -j $(JOBS)
	@for b in build-bench/bench/bench_*; do echo "== $$b"; \
	  case $$(basename $$b) in \
	    bench_player_*) VIV_BENCH_MEMORY_MINUTES=$(BENCH_MEMORY_MINUTES) $(XVFB_RUN) $$b ;; \
	    *) $$b ;; \
	  esac; \
	done

build-fuzz/build.ninja:
	CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVIV_FUZZ=ON -DVIV_TESTS=OFF

fuzz:
	scripts/install-deps.sh --fuzz
	$(MAKE) build-fuzz/build.ninja
	cmake --build build-fuzz -j $(JOBS)
	@for f in build-fuzz/fuzz/fuzz_*; do \
	  name=$$(basename $$f); corpus=build-fuzz/corpus/$$name; mkdir -p $$corpus; \
	  echo "== $$name ($(FUZZ_SECONDS) s)"; \
	  timeout=$(FUZZ_TIMEOUT); case $$name in fuzz_media_info) timeout=$(FUZZ_MEDIA_TIMEOUT);; esac; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=2048 -timeout=$$timeout \
	    $$corpus fuzz/seeds/$$name || exit 1; \
	done

demo: build
	@mkdir -p out
	build/apps/vivtool/vivtool pack examples/first-show out/first-show.vxshow
	build/apps/vivtool/vivtool info out/first-show.vxshow
	@if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  echo "playing out/first-show.vxshow (Escape ends it, F11 switches full screen)"; \
	  build/apps/vivviewer/vivviewer out/first-show.vxshow; \
	else \
	  echo "no display to play on: writing snapshots instead"; \
	  $(MAKE) --no-print-directory demo-snapshots; \
	fi

# A slide alone, the middle of the circle into slide 2, the middle of the
# dissolve into slide 3, and slide 3 in a 4:3 window with bars.
demo-snapshots:
	@mkdir -p out
	@for t in 2500 5750 10750; do \
	  build/apps/vivtool/vivtool snapshot out/first-show.vxshow $$t out/first-show-$$t.png > out/first-show-$$t.json && \
	  echo "snapshot at $$t ms: out/first-show-$$t.png"; \
	done
	@build/apps/vivtool/vivtool snapshot out/first-show.vxshow 13000 out/first-show-13000-4x3.png --size 1024x768 > out/first-show-13000-4x3.json && \
	  echo "snapshot at 13000 ms in 1024x768: out/first-show-13000-4x3.png"

clean:
	rm -rf build build-asan build-tsan build-bench build-fuzz out
