# Build contract: `make run`, `make test`, `make bench`.
BUILD     := build
RUN_DIR   := $(BUILD)/run
JOBS      := $(shell nproc 2>/dev/null || echo 2)
BUILDTYPE ?= RelWithDebInfo

.PHONY: all deps configure build layout run test bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# The working folder: images always fresh, configuration only where missing
# so that local edits survive.
layout: build
	@mkdir -p $(RUN_DIR)/img $(RUN_DIR)/config
	@cp resources/img/* $(RUN_DIR)/img/
	@for f in resources/config/*; do \
	  t=$(RUN_DIR)/config/$$(basename $$f); [ -e $$t ] || cp $$f $$t; \
	done

run: layout
	@cd $(RUN_DIR) && ../kovira

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKOVIRA_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j$(JOBS) --target kovira_bench kovira
	@$(BUILD)-bench/kovira_bench

clean:
	rm -rf $(BUILD) $(BUILD)-bench
