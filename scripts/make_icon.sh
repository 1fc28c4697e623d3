#!/usr/bin/env bash
# Draws the window icon (a white padlock on a blue rounded square) and writes
# assets/icon.ico with the sizes Windows asks for. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# 256 x 256 master: rounded square in BLUE_600, shackle and body in white,
# keyhole in the background colour.
convert -size 256x256 xc:none \
  -fill '#1E88E5' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill white -draw 'roundrectangle 67,33 189,170 61,61' \
  -fill '#1E88E5' -draw 'roundrectangle 89,55 167,170 39,39' \
  -fill white -draw 'roundrectangle 56,116 200,220 18,18' \
  -fill '#1E88E5' -draw 'circle 128,156 128,172' -draw 'rectangle 121,160 135,196' \
  "$tmp/icon-256.png"

for s in 16 24 32 48 64 128; do
  convert "$tmp/icon-256.png" -resize ${s}x${s} "$tmp/icon-$s.png"
done
convert "$tmp"/icon-16.png "$tmp"/icon-24.png "$tmp"/icon-32.png "$tmp"/icon-48.png \
  "$tmp"/icon-64.png "$tmp"/icon-128.png "$tmp"/icon-256.png -depth 8 assets/icon.ico
