/*
 * version_info FILE: prints the version resource of FILE as the system reads it
 * back (GetFileVersionInfoA, VerQueryValueA), one "Name=value" line each:
 * the fixed part's file and product versions and file type, then the strings
 * of the resource's first translation. Exit status 1 when FILE has no version
 * resource or a value is missing.
 */
#include <stdio.h>
#include <stdlib.h>

#include <windows.h>

static const char* const kStrings[] = {
    "FileVersion", "ProductVersion", "ProductName", "FileDescription", "LegalCopyright", "OriginalFilename",
};

int main(int argc, char** argv) {
    DWORD ignored = 0, size;
    char* data;
    VS_FIXEDFILEINFO* fixed = NULL;
    WORD* translation = NULL;
    UINT length = 0;
    unsigned i;
    int status = 0;

    if (argc != 2) {
        fputs("usage: version_info FILE\n", stderr);
        return 2;
    }
    size = GetFileVersionInfoSizeA(argv[1], &ignored);
    if (size == 0) {
        fprintf(stderr, "version_info: GetFileVersionInfoSizeA failed (error %lu)\n", GetLastError());
        return 1;
    }
    data = (char*)malloc(size);
    if (!data || !GetFileVersionInfoA(argv[1], 0, size, data)) {
        fputs("version_info: GetFileVersionInfoA failed\n", stderr);
        return 1;
    }
    if (!VerQueryValueA(data, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
        fputs("version_info: no fixed part\n", stderr);
        return 1;
    }
    printf("FixedFileVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
           HIWORD(fixed->dwFileVersionLS), LOWORD(fixed->dwFileVersionLS));
    printf("FixedProductVersion=%u.%u.%u.%u\n", HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
           HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS));
    printf("FixedFileType=%lu\n", fixed->dwFileType);
    if (!VerQueryValueA(data, "\\VarFileInfo\\Translation", (void**)&translation, &length) || length < 4) {
        fputs("version_info: no translation\n", stderr);
        return 1;
    }
    printf("Translation=%04X%04X\n", translation[0], translation[1]);
    for (i = 0; i < sizeof kStrings / sizeof kStrings[0]; ++i) {
        char query[96];
        char* value = NULL;
        snprintf(query, sizeof query, "\\StringFileInfo\\%04X%04X\\%s", translation[0], translation[1], kStrings[i]);
        if (VerQueryValueA(data, query, (void**)&value, &length) && value) {
            printf("%s=%s\n", kStrings[i], value);
        } else {
            printf("%s is missing\n", kStrings[i]);
            status = 1;
        }
    }
    free(data);
    return status;
}
