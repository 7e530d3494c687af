#!/bin/bash
# The large-import check on a fixture made here and removed after: skipped (77) when the disk or
# the memory cannot hold it.  large-import.sh GENERATOR MARROWDECK
set -u
generator=$1 marrowdeck=$2
folder=$(mktemp -d "${TQ_TEST_SCRATCH:-${TMPDIR:-/tmp}}/tq-large-import.XXXXXX") || exit 1
trap 'rm -rf "$folder"' EXIT
# The file is 4.3 GB; the document holds its samples as floats (5.7 GB) while the reader works.
need_disk_kb=$((5 * 1024 * 1024))
need_memory_kb=$((12 * 1024 * 1024))
free_disk_kb=$(df -Pk "$folder" | awk 'NR == 2 { print $4 }')
free_memory_kb=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
if [ "$free_disk_kb" -lt "$need_disk_kb" ] || [ "$free_memory_kb" -lt "$need_memory_kb" ]; then
    echo "SKIP: the large-import fixture needs 5 GB of disk and 12 GB of memory"
    exit 77
fi
"$generator" "$folder/field-recording-6ch-24bit-96k.wav" || exit 1
"$marrowdeck" --test-large-import "$folder/field-recording-6ch-24bit-96k.wav" || exit 1
# The same file as the QA suite's generated fixture, described by the outside generator: probes at
# the start, past 4 GB into the file and at the last frame.
python3 "$(dirname "$0")/../diagnostics/qa/make_qa_fixture.py" describe "$folder/field-recording-6ch-24bit-96k.wav" \
    0 230000000 238183469 >/dev/null || exit 1
"$marrowdeck" --qa-case large-generated --qa-fixture "$folder/field-recording-6ch-24bit-96k.wav"
