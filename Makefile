# The two set-up commands of the README: `make run` and `make test`.
# Each installs what is missing (tools/install-deps.sh), builds, and then starts the
# program or runs every test suite.

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test

.PHONY: run test deps build-release build-test bench fuzz

deps:
	bash tools/install-deps.sh

build-release: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DTESSAPLAN_TEST_HOOKS=OFF -DTESSAPLAN_TESTS=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSAPLAN_TEST_HOOKS=ON -DTESSAPLAN_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build-release
	./$(RELEASE_DIR)/tessaplan

test: build-test
	bash tools/run-tests.sh $(TEST_DIR)

# The fuzz targets for an hour each (FUZZ_SECONDS=… for another length).
FUZZ_SECONDS ?= 3600
fuzz: deps
	bash tools/run-fuzz.sh $(FUZZ_SECONDS)

bench: build-test
	bash bench/run.sh $(TEST_DIR)
