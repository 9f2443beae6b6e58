# Writes the SHA-256 checksums of a platform's natives for tovizaf.jar, as sha256sum writes
# them; the loader checks each extracted file against them.
# cmake -DFOLDER=<natives/platform folder> "-DNAMES=<file;file>" -P natives-checksums.cmake
set(text "")
foreach(name IN LISTS NAMES)
    file(SHA256 "${FOLDER}/${name}" digest)
    string(APPEND text "${digest}  ${name}\n")
endforeach()
file(WRITE "${FOLDER}/SHA256SUMS" "${text}")
