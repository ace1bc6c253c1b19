# XMP packets, MHT archives.
farimg_sources(extract
    BYTES find_bytes.cpp jpeg_xmp.cpp base64.cpp mht_parts.cpp mht_index.cpp
    EDGE xmp.cpp mht.cpp read_file.cpp)
