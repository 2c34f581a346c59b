#!/bin/sh
# Start-up script run by the cutting tool before it cuts: nothing to update by default.
exit 0
