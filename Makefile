# Build contract: `make run`, `make test`, `make bench`; also `make demo`,
# `make package`; habits: `make format-check`, `make tidy`, `make test-sanitize`,
# `make fuzz`.
BUILD     := build
# Working folders live outside the build tree: `make clean` never touches a register.
RUN_DIR   := run
DEMO_DIR  := run-demo
JOBS      := $(shell nproc 2>/dev/null || echo 2)
BUILDTYPE ?= RelWithDebInfo
FUZZ_SECONDS ?= 60
SOURCES    = $(shell git ls-files '*.cpp' '*.h')

.PHONY: all deps configure build layout run demo package test bench format format-check \
        tidy test-sanitize fuzz clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# A working folder: images and the program's version always fresh, the
# configuration only where missing so that local edits survive.
define lay_out
	@mkdir -p $(1)/img $(1)/config
	@cp resources/img/* $(1)/img/
	@for f in resources/config/*; do \
	  t=$(1)/config/$$(basename $$f); [ -e $$t ] || cp $$f $$t; \
	done
	@cp $(BUILD)/config/Version.ini $(1)/config/
endef

layout: build
	$(call lay_out,$(RUN_DIR))

run: layout
	@cd $(RUN_DIR) && ../$(BUILD)/kovira

# The program against sample services on local ports, in its own working folder.
demo: build
	$(call lay_out,$(DEMO_DIR))
	@$(BUILD)/kovira-demo $(BUILD)/kovira $(DEMO_DIR)

# build/kovira_<version>_amd64.deb
package: build
	@cd $(BUILD) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(BUILD)/kovira_*_amd64.deb

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

bench: deps
	@cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DKOVIRA_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j$(JOBS) --target kovira_bench kovira
	@$(BUILD)-bench/kovira_bench

format: deps
	@clang-format -i $(SOURCES)

# Fails when any source is not as clang-format would write it.
format-check: deps
	@clang-format --dry-run --Werror $(SOURCES) && echo "format-check: clean"

# clang-tidy over the program's own sources, with the checks in .clang-tidy.
tidy: configure
	@run-clang-tidy -quiet -p $(BUILD) -j$(JOBS) \
	  '$(CURDIR)/(app|booking|capture|check|einvoice|history|invoice|ledger|mail|platform|reconcile|service|sheets|tools)/.*\.cpp$$' \
	  -extra-arg=-Wno-unknown-warning-option

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
# The Windows side is cross-compiled and already tested by `make test`.
test-sanitize: deps
	@cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DKOVIRA_SANITIZE=ON \
	  -DKOVIRA_WINDOWS_TESTS=OFF -DKOVIRA_WERROR=ON >/dev/null
	@cmake --build $(BUILD)-sanitize -j$(JOBS)
	@cd $(BUILD)-sanitize && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j$(JOBS)

# Every reader of outside input under libFuzzer (clang, ASan, UBSan), each
# for FUZZ_SECONDS; a slow input is timed again with the normal build (build/fuzz).
fuzz: build
	@cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKOVIRA_FUZZ=ON -DKOVIRA_WINDOWS_TESTS=OFF >/dev/null
	@cmake --build $(BUILD)-fuzz -j$(JOBS) --target kovira_fuzz
	@FUZZ_BUILD=$(BUILD)-fuzz scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-sanitize $(BUILD)-fuzz
