/*
 * Releases the mapping with the object, through the platform's own close().
 */
#include "textures/mapped_file.h"

namespace Glint {

MappedFile::~MappedFile() {
    close();
}

} // namespace Glint
