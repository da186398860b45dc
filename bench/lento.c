// SPDX-License-Identifier: GPL-3.0-or-later
// A slow disk for the header benchmark: shows a folder, read-only, through
// FUSE, and makes every open and every read wait a given number of
// milliseconds first, as a USB stick or a network share keeps a program
// waiting. Each request is served on a thread of its own, as a disk
// serves several at once.
//   tarviq_lento FOLDER MILLISECONDS MOUNT-POINT [FUSE OPTIONS...]
#define FUSE_USE_VERSION 26
#include <fuse.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static char carpeta[PATH_MAX];
static long espera_ms;

static void esperar(void)
{
    struct timespec t = {espera_ms / 1000, (espera_ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static void real(char *destino, const char *ruta)
{
    snprintf(destino, PATH_MAX, "%s%s", carpeta, ruta);
}

static int atributos(const char *ruta, struct stat *datos)
{
    char nombre[PATH_MAX];
    real(nombre, ruta);
    return lstat(nombre, datos) == 0 ? 0 : -errno;
}

static int listar(const char *ruta, void *lista, fuse_fill_dir_t llenar, off_t desde, struct fuse_file_info *info)
{
    (void)desde;
    (void)info;
    char nombre[PATH_MAX];
    real(nombre, ruta);
    DIR *dir = opendir(nombre);
    if (!dir)
        return -errno;
    struct dirent *entrada;
    while ((entrada = readdir(dir)) != NULL)
        llenar(lista, entrada->d_name, NULL, 0);
    closedir(dir);
    return 0;
}

static int abrir(const char *ruta, struct fuse_file_info *info)
{
    if ((info->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    esperar();
    char nombre[PATH_MAX];
    real(nombre, ruta);
    const int descriptor = open(nombre, O_RDONLY);
    if (descriptor < 0)
        return -errno;
    info->fh = (uint64_t)descriptor;
    // Every read reaches us: the kernel's cache would hide the disk.
    info->direct_io = 1;
    return 0;
}

static int leer(const char *ruta, char *destino, size_t cuantos, off_t desde, struct fuse_file_info *info)
{
    (void)ruta;
    esperar();
    const ssize_t leidos = pread((int)info->fh, destino, cuantos, desde);
    return leidos < 0 ? -errno : (int)leidos;
}

static int soltar(const char *ruta, struct fuse_file_info *info)
{
    (void)ruta;
    close((int)info->fh);
    return 0;
}

int main(int argc, char *argv[])
{
    if (argc < 4 || !realpath(argv[1], carpeta)) {
        fprintf(stderr, "usage: %s FOLDER MILLISECONDS MOUNT-POINT [FUSE OPTIONS...]\n", argv[0]);
        return 2;
    }
    espera_ms = atol(argv[2]);
    static struct fuse_operations operaciones = {
        .getattr = atributos, .readdir = listar, .open = abrir, .read = leer, .release = soltar};
    char *argumentos[64] = {argv[0], argv[3], "-o", "ro,default_permissions,allow_other"};
    int n = 4;
    for (int i = 4; i < argc && n < 63; ++i)
        argumentos[n++] = argv[i];
    return fuse_main(n, argumentos, &operaciones, NULL);
}
