# SPDX-License-Identifier: MIT
# The loop of the checks' tests (sourced). Each case of cases, "FILE|LINE|EXPECT", adds its
# line to its file of a tree that the given function makes afresh, and runs $script on the
# tree: EXPECT is "pass" or what the check must print. The failures are counted in failed.
#   run_planted_cases MAKE_TREE
run_planted_cases() {
  local make_tree=$1 tree="$work/tree" c file line expect output status
  failed=0
  for c in "${cases[@]}"; do
    IFS='|' read -r file line expect <<<"$c"
    rm -rf "$tree"
    "$make_tree" "$tree"
    mkdir -p "$(dirname "$tree/$file")"
    printf '%s\n' "$line" >>"$tree/$file"
    output=$("$script" "$tree" 2>&1)
    status=$?
    if [ "$expect" = pass ]; then
      [ $status -eq 0 ] || { echo "FAIL: $file with '$line' should pass, got: $output"; failed=$((failed + 1)); }
    elif [ $status -eq 0 ] || [[ "$output" != *"$expect"* ]]; then
      echo "FAIL: $file with '$line' should print '$expect', got (status $status): $output"
      failed=$((failed + 1))
    fi
  done
}
