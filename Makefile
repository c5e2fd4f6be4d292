# The two everyday commands:
#   make test   install what is needed, build with the sanitizers, run every test
#   make run    install what is needed, build, install under /usr/QZ and start the station
JOBS        ?= $(shell nproc)
BUILD_TEST  ?= build/test
BUILD_RUN   ?= build/release
BUILD_BENCH ?= build/bench
BUILD_FUZZ  ?= build/fuzz
SECONDS     ?= 60
PREFIX      ?= /usr/QZ

.PHONY: all setup test build-test run build-run install uninstall bench bench-kills fuzz clean

all: build-run

setup:
	./tools/setup-deps.sh

build-test: setup
	cmake -S . -B $(BUILD_TEST) -DCMAKE_BUILD_TYPE=Debug -DQZ_SANITIZE=ON
	cmake --build $(BUILD_TEST) -j$(JOBS)

test: build-test
	cd $(BUILD_TEST) && ctest -j$(JOBS) --output-on-failure

# What runs and nothing else: no test, fake or benchmark is configured.
build-run: setup
	cmake -S . -B $(BUILD_RUN) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=OFF
	cmake --build $(BUILD_RUN) -j$(JOBS)

install: build-run
	./tools/install-station.sh $(BUILD_RUN) $(PREFIX)

run: install
	./tools/run-station.sh $(PREFIX)

# Stops the station and removes $(PREFIX) but for its databases and
# configuration, which PURGE=1 removes too; the entries in /etc/services, the
# group qz and /etc/gxqcfg stay (the script says so).
PURGE ?= 0
uninstall:
	PURGE=$(PURGE) ./tools/uninstall-station.sh $(PREFIX)

# Builds and runs every benchmark (the SNMP walk too: it needs no test build),
# in a tree of its own so that make run's build stays without them.
bench: setup
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j$(JOBS)
	./tools/run-benchmarks.sh $(BUILD_BENCH)/bench

# The store's killed writer (bench/dbm): 10,000 kills of a writer replacing
# records and 10,000 of one storing new keys, counts of one run held to 0,
# with the stores named by their absolute name and then named ".".
# It measures no speed, and is not among make bench's timed programs.
bench-kills: setup
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release -DQZ_BUILD_TESTS=OFF -DQZ_BUILD_BENCH=ON
	cmake --build $(BUILD_BENCH) -j$(JOBS) --target bench_dbm_kills
	$(BUILD_BENCH)/bench-kills/bench_dbm_kills
	$(BUILD_BENCH)/bench-kills/bench_dbm_kills 10000 --named-dot

# Builds every libFuzzer target with clang and the sanitizers, runs each for
# SECONDS over a copy of its seed corpus and prints a summary; fails when any
# target found a fault (the findings stay in $(BUILD_FUZZ)/fuzz-runs). The
# corpus replays run in every test build without this.
fuzz: setup
	cmake -S . -B $(BUILD_FUZZ) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
	      -DCMAKE_CXX_COMPILER=clang++ -DQZ_SANITIZE=ON -DQZ_BUILD_FUZZ=ON -DQZ_BUILD_BENCH=OFF \
	      "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
	      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only"
	cmake --build $(BUILD_FUZZ) -j$(JOBS) --target fuzzers
	./tools/run-fuzzers.sh $(BUILD_FUZZ) $(SECONDS)

clean:
	rm -rf build
