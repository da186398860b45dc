#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the short clips that tst_pares joins two by two and plays: MP3s from
# Debian's lame, MP2 and every kind of MPEG video from its ffmpeg. Most are
# one second, so that the players' runs on them stay short. Where a tool is
# missing the folder gets motivo.txt instead, and the suite skips saying why.
#   pares.sh FOLDER
set -euo pipefail
carpeta=${1:?usage: $0 FOLDER}
mkdir -p "$carpeta"
cd "$carpeta"

for par in ffmpeg:ffmpeg lame:lame perl:perl-base; do
    if ! command -v "${par%%:*}" > /dev/null; then
        echo "${par%%:*} is not installed (Debian's ${par#*:} package)" | tee motivo.txt
        exit 0
    fi
done

# One thread each: the clips are small, and the other cores are the other
# tests'.
codificar() {
    nice ffmpeg -nostdin -hide_banner -loglevel error -threads 1 "$@"
}
mp3() { nice lame --quiet "$@"; }
tono() { echo -f lavfi -i "sine=frequency=440:sample_rate=$1,aformat=channel_layouts=stereo"; }
imagen() { echo -f lavfi -i "testsrc=size=$1:rate=$2"; }

# shellcheck disable=SC2046
{
    # Sound to encode: 44.1 kHz in stereo and mono, and the other rates.
    codificar $(tono 44100) -t 1 -ac 2 t44100.wav
    codificar $(tono 44100) -t 1 -ac 1 t44100m.wav
    codificar $(tono 48000) -t 1 -ac 2 t48000.wav
    codificar $(tono 32000) -t 1 -ac 2 t32000.wav
    codificar $(tono 22050) -t 1 -ac 2 t22050.wav
    codificar $(tono 24000) -t 1 -ac 2 t24000.wav
    codificar $(tono 11025) -t 1 -ac 2 t11025.wav
    # A cover picture of about 200 KiB: noise does not compress.
    codificar -f lavfi -i "nullsrc=size=600x450,geq=lum='random(1)*255':cb=128:cr=128" -frames:v 1 -q:v 1 portada.jpg
}

mp3 -b 128 t44100.wav cbr.mp3 # with an Info header
mp3 -V 4 t44100.wav vbr.mp3 # Xing and LAME tag
mp3 --abr 96 --resample 44.1 t44100.wav abr.mp3
mp3 -b 320 t44100.wav b320.mp3
mp3 -b 64 --resample 44.1 t44100.wav b64.mp3
mp3 -V 4 --ti portada.jpg --tt Tarviq t44100.wav portada.mp3 # ID3v2 with the picture
mp3 -V 4 --id3v1-only --tt Tarviq t44100.wav id3v1.mp3
mp3 -b 128 -m m t44100m.wav mono.mp3
mp3 -b 128 t48000.wav f48000.mp3
mp3 -b 128 t32000.wav f32000.mp3
mp3 -b 64 t22050.wav f22050.mp3 # MPEG-2
mp3 -b 64 t24000.wav f24000.mp3
mp3 -b 32 t11025.wav f11025.mp3 # MPEG-2.5
# shellcheck disable=SC2046
codificar -i t44100.wav -c:a mp2 -b:a 192k capa2.mp2
# MP3 frames as the sound of a WAV, as some recorders and converters keep them.
codificar -i t44100.wav -c:a libmp3lame -b:a 128k -f wav wav-mp3.wav.tmp
rm ./*.wav portada.jpg
mv wav-mp3.wav.tmp wav-mp3.wav

# shellcheck disable=SC2046
{
    pal=$(imagen 352x288 25)
    ntsc=$(imagen 352x240 30000/1001)
    codificar $pal $(tono 44100) -t 1 -target pal-vcd vcd-pal.mpg
    codificar $ntsc $(tono 44100) -t 1 -target ntsc-vcd vcd-ntsc.mpg
    # Three seconds, the silent clips: GStreamer looks for the streams of a
    # program stream in its first two seconds or so, and a sound stream
    # that starts later goes unplayed.
    codificar $pal -t 3 -target pal-vcd vcd-sin-sonido.mpg
    codificar $(imagen 352x288 24000/1001) $(tono 44100) -t 1 -target pal-vcd -r 24000/1001 vcd-23976.mpg
    codificar $(imagen 480x576 25) $(tono 44100) -t 1 -target pal-svcd svcd-pal.mpg
    codificar $(imagen 480x480 30000/1001) $(tono 44100) -t 1 -target ntsc-svcd svcd-ntsc.mpg
    # MPEG-2 video of the VCD's size, in a program stream with its sound.
    codificar $pal $(tono 44100) -t 1 -target pal-dvd -aspect 4:3 -s 352x288 -c:a mp2 -ar 44100 -b:a 224k mpeg2-352.mpg

    dvd=$(imagen 720x576 25)
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 4:3 dvd-ac3.mpg
    codificar $(imagen 720x480 30000/1001) $(tono 48000) -t 1 -target ntsc-dvd -aspect 4:3 dvd-ntsc.mpg
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 16:9 dvd-16-9.mpg
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 4:3 -c:a mp2 -b:a 224k dvd-mp2.mpg
    codificar $dvd $(tono 44100) -t 1 -target pal-dvd -aspect 4:3 -c:a mp2 -b:a 224k -ar 44100 dvd-mp2-44100.mpg
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 4:3 -c:a mp2 -b:a 96k -ac 1 dvd-mp2-mono.mpg
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 4:3 -c:a pcm_s16be dvd-lpcm.mpg
    codificar $dvd $(tono 48000) -t 1 -target pal-dvd -aspect 4:3 -ac 1 dvd-ac3-mono.mpg
    codificar $dvd -t 3 -target pal-dvd -aspect 4:3 dvd-sin-sonido.mpg

    codificar $pal -t 1 -c:v mpeg1video -b:v 1150k -f mpeg1video elemental1.m1v
    codificar $pal -t 1 -c:v mpeg2video -b:v 1150k -f mpeg2video elemental2.m2v

    ts=(-c:v mpeg2video -b:v 2M -c:a mp2 -b:a 192k)
    codificar $dvd $(tono 48000) -t 1 "${ts[@]}" -f mpegts ts188.ts
    codificar $dvd $(tono 48000) -t 1 "${ts[@]}" -f mpegts -mpegts_m2ts_mode 1 ts192.m2ts
    codificar $dvd $(tono 48000) -t 2 "${ts[@]}" -f mpegts largo.ts
}
# No encoder writes 204-byte packets: 16 bytes of parity after each of the
# 188-byte ones, as a DVB receiver records them.
perl -e 'binmode STDIN; binmode STDOUT; print $p, "\0" x 16 while read(STDIN, $p, 188) == 188' < ts188.ts > ts204.ts
# The two-second stream cut by size into three, neither cut on a packet's
# edge: the later pieces start inside a packet.
tamanyo=$(stat -c %s largo.ts)
tercio=$((tamanyo / 3 + 100))
head -c "$tercio" largo.ts > trozo1.ts
tail -c +"$((tercio + 1))" largo.ts > resto.ts
head -c "$tercio" resto.ts > trozo2.ts
tail -c +"$((tercio + 1))" resto.ts > trozo3.ts
rm largo.ts resto.ts
