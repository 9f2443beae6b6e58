# Writes the checksums Maven looks for beside each file of a repository: <file>.sha1 and
# <file>.md5, each the digest alone in hex, as Maven's own deploy writes them. Without them
# every download from the repository warns, with a stack trace.
# cmake "-DFILES=<file;file>" -P maven-checksums.cmake
foreach(path IN LISTS FILES)
    file(SHA1 "${path}" sha1)
    file(MD5 "${path}" md5)
    file(WRITE "${path}.sha1" "${sha1}")
    file(WRITE "${path}.md5" "${md5}")
endforeach()
