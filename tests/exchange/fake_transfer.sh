#!/bin/sh
# A stand-in for the transfer program in the exchange tests: records its arguments (one per line),
# its working folder and the job list it was given into $FAKE_TRANSFER_RECORD, then behaves as the
# test asks: $FAKE_TRANSFER_SLEEP seconds of work, $FAKE_TRANSFER_FETCHED left as the list's first
# line, $FAKE_TRANSFER_SIGNAL sent to itself, or $FAKE_TRANSFER_EXIT as its exit code.
if [ -n "$FAKE_TRANSFER_RECORD" ]; then
  : > "$FAKE_TRANSFER_RECORD"
  for a in "$@"; do printf '%s\n' "$a" >> "$FAKE_TRANSFER_RECORD"; done
  printf 'pwd=%s\n' "$(pwd)" >> "$FAKE_TRANSFER_RECORD"
  [ -f "$2" ] && cat "$2" >> "$FAKE_TRANSFER_RECORD"
fi
[ -n "$FAKE_TRANSFER_SLEEP" ] && sleep "$FAKE_TRANSFER_SLEEP"
[ -n "$FAKE_TRANSFER_FETCHED" ] && printf '%s\r\n' "$FAKE_TRANSFER_FETCHED" > "$2"
[ -n "$FAKE_TRANSFER_SIGNAL" ] && kill -s "$FAKE_TRANSFER_SIGNAL" $$
exit "${FAKE_TRANSFER_EXIT:-0}"
