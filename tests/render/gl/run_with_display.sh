#!/bin/sh
# Runs a test program that needs an OpenGL context: on the display there is, else on a
# virtual X server when xvfb-run is installed, else as it is (its tests then skip).
if [ -n "$DISPLAY" ] || [ -n "$WAYLAND_DISPLAY" ] || ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24" "$@"
