#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the real clips that tst_cabeceras checks the header reader on, with
# Debian's ffmpeg, and beside each clip NAME.txt with what ffprobe says of
# it, one key=value a line. Where ffmpeg or ffprobe is missing, the folder
# gets motivo.txt instead, and the suite skips those rows saying why.
#   medios-reales.sh FOLDER
set -euo pipefail
carpeta=${1:?usage: $0 FOLDER}
rm -rf "$carpeta"
mkdir -p "$carpeta"
cd "$carpeta"

for programa in ffmpeg ffprobe; do
    if ! command -v "$programa" > /dev/null; then
        echo "$programa is not installed (Debian's ffmpeg package)" | tee motivo.txt
        exit 0
    fi
done

# Encoded in one thread each: the clips are small, and the machine's other
# cores are the other tests'.
codificar() {
    nice ffmpeg -nostdin -hide_banner -loglevel error -threads 1 "$@"
}
imagen=(-f lavfi -i testsrc=size=352x288:rate=25)
tono() { echo -f lavfi -i "sine=frequency=440:sample_rate=$1"; }

# shellcheck disable=SC2046
{
    codificar "${imagen[@]}" $(tono 44100) -t 10 -target pal-vcd vcd.mpg
    codificar "${imagen[@]}" $(tono 44100) -t 10 -target pal-svcd svcd.mpg
    # CBR, with the Info header ffmpeg writes by default and an ID3v2 tag.
    codificar $(tono 44100) -t 3 -ac 2 -c:a libmp3lame -b:a 128k estereo.mp3
    # No header with the frame count: the reader estimates from the bitrate.
    codificar $(tono 22050) -t 3 -ac 1 -c:a libmp3lame -b:a 32k -write_xing 0 mono.mp3
    codificar $(tono 44100) -t 3 -ac 2 -c:a libmp3lame -q:a 4 vbr.mp3
}
# Program streams with each sound a DVD or a VCD carries, and none; and
# transport streams, whole and split by size: the pieces after the first
# start inside a packet.
# shellcheck disable=SC2046
{
    codificar "${imagen[@]}" $(tono 44100) -t 3 -c:v mpeg2video -c:a mp2 -ac 2 -f vob sonido-mp2.mpg
    codificar "${imagen[@]}" $(tono 48000) -t 3 -c:v mpeg2video -c:a ac3 -ac 6 -f vob sonido-ac3.mpg
    codificar "${imagen[@]}" $(tono 48000) -t 3 -c:v mpeg2video -c:a pcm_dvd -ac 2 -f vob sonido-lpcm.mpg
    codificar "${imagen[@]}" -t 3 -target pal-vcd -an sin-sonido.mpg
    codificar "${imagen[@]}" $(tono 44100) -t 3 -c:v mpeg2video -c:a mp2 -f mpegts transporte188.ts
    codificar "${imagen[@]}" $(tono 44100) -t 3 -c:v mpeg2video -c:a mp2 -f mpegts -mpegts_m2ts_mode 1 transporte192.m2ts
}
split -b 100000 -d --additional-suffix=.ts transporte188.ts trozo188-
split -b 100000 -d --additional-suffix=.m2ts transporte192.m2ts trozo192-
# Bare MPEG-2 video, a sequence header every 6 pictures, split the same way.
codificar "${imagen[@]}" -t 3 -c:v mpeg2video -b:v 1M -g 6 -f mpeg2video elemental.m2v
split -b 200000 -d --additional-suffix=.m2v elemental.m2v elemental-
# Two VCDs joined as this program joins them: the second starts its clocks over.
cat vcd.mpg vcd.mpg > dos-vcd.mpg

# MP3s as ffmpeg writes them: its Info frame is stereo and, at low
# bitrates, of a higher one than the sound's; VBR with no header to count
# the frames; the first frame after 40000 zeros; a WAV of MP3 frames.
# shellcheck disable=SC2046
{
    codificar $(tono 22050) -t 3 -ac 1 -c:a libmp3lame -b:a 16k bajo.mp3
    codificar $(tono 44100) -t 3 -ac 2 -c:a libmp3lame -q:a 4 -write_xing 0 vbr-sin-xing.mp3
    codificar $(tono 44100) -t 3 -ac 2 -c:a libmp3lame -b:a 128k -f wav wav-mp3.wav
}
{ head -c 40000 /dev/zero; cat estereo.mp3; } > tras-ceros.mp3

# Two MP3s joined as this program joins them: the first one's Info header
# counts only its own frames.
cat estereo.mp3 estereo.mp3 > unidos.mp3

# What ffprobe reads of a clip's container and of its first stream of the
# kind given (v or a).
describir() {
    local clip=$1 tipo=$2
    {
        ffprobe -v error -show_entries format=format_name,duration -of default=noprint_wrappers=1 "$clip"
        ffprobe -v error -select_streams "$tipo:0" \
            -show_entries stream=codec_name,sample_rate,channels,width,height,r_frame_rate \
            -of default=noprint_wrappers=1 "$clip"
    } > "${clip%.*}.txt"
}
describir vcd.mpg v
describir svcd.mpg v
describir estereo.mp3 a
describir mono.mp3 a
describir vbr.mp3 a
describir unidos.mp3 a
for clip in sonido-mp2.mpg sonido-ac3.mpg sonido-lpcm.mpg sin-sonido.mpg bajo.mp3 tras-ceros.mp3 wav-mp3.wav; do
    describir "$clip" a
done
describir elemental-01.m2v v
describir vbr-sin-xing.mp3 a
# Its frames, counted by decoding them: with no header, ffprobe's own
# duration is an estimate.
ffprobe -v error -count_frames -select_streams a:0 -show_entries stream=nb_read_frames \
    -of default=noprint_wrappers=1 vbr-sin-xing.mp3 >> vbr-sin-xing.txt

# tst_reloj: 3 s clips of each kind of program stream that "Corregir
# duración" runs the clock on across, joined in the test.
# shellcheck disable=SC2046
{
    pal=(-f lavfi -i testsrc=size=352x288:rate=25)
    ntsc=(-f lavfi -i testsrc=size=352x240:rate=30000/1001)
    codificar "${pal[@]}" $(tono 44100) -t 3 -target pal-vcd reloj-pal-vcd.mpg
    codificar "${ntsc[@]}" $(tono 44100) -t 3 -target ntsc-vcd reloj-ntsc-vcd.mpg
    codificar "${pal[@]}" $(tono 44100) -t 3 -target pal-svcd reloj-pal-svcd.mpg
    codificar "${pal[@]}" $(tono 48000) -t 3 -target pal-dvd reloj-pal-dvd.mpg
    codificar "${ntsc[@]}" $(tono 48000) -t 3 -target ntsc-dvd reloj-ntsc-dvd.mpg
    codificar "${pal[@]}" $(tono 48000) -t 3 -target pal-dvd -c:a mp2 -b:a 224k reloj-pal-dvd-mp2.mpg
}

# The duration fix's clips: MP3s of 3 s from Debian's lame, in a folder of
# their own, and joins of two or three of them made with cat as the program
# makes them, which tst_duracion_mp3 fixes and asks ffprobe, GStreamer and
# mpg123 about. Where lame is missing, the folder gets motivo.txt.
mkdir duracion-mp3
(
    cd duracion-mp3
    if ! command -v lame > /dev/null; then
        echo "lame is not installed (Debian's lame package)" | tee motivo.txt
        exit 0
    fi
    # shellcheck disable=SC2046
    {
        codificar $(tono 44100) -t 3 -ac 2 tono44100.wav
        codificar $(tono 22050) -t 3 -ac 1 tono22050.wav
    }
    mp3() { nice lame --quiet "$@"; }
    mp3 -V 4 tono44100.wav vbr.mp3
    mp3 -b 128 tono44100.wav cbr.mp3 # with an Info header
    mp3 --abr 96 tono44100.wav abr.mp3 # lame makes it 32 kHz
    mp3 -p -V 4 tono44100.wav crc.mp3
    describir crc.mp3 a
    mp3 -V 4 --tt Tarviq --add-id3v2 tono44100.wav id3.mp3 # ID3v2 and ID3v1
    mp3 -V 4 --tt Tarviq --id3v1-only tono44100.wav id3v1.mp3
    mp3 -V 6 tono22050.wav mono.mp3 # MPEG-2, one channel
    rm tono44100.wav tono22050.wav
    cat vbr.mp3 vbr.mp3 vbr.mp3 > unido-vbr.mp3
    cat cbr.mp3 cbr.mp3 cbr.mp3 > unido-cbr.mp3
    cat abr.mp3 abr.mp3 > unido-abr.mp3
    cat crc.mp3 crc.mp3 crc.mp3 > unido-crc.mp3
    cat id3.mp3 id3.mp3 id3.mp3 > unido-id3.mp3
    cat mono.mp3 mono.mp3 > unido-mono.mp3
    cat id3.mp3 cbr.mp3 id3v1.mp3 > unido-mezcla.mp3
    cat ../estereo.mp3 ../vbr.mp3 > unido-ffmpeg.mp3
)
