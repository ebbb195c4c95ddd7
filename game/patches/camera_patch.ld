/* Links the camera patch at the address the runtime copies it to, against
   the game's routines and matrices and the host's aspect hook. */

aspect_ratio_hook = 0x8F000084;
func_8001BD90 = 0x8001BD90;     /* perspective matrix */
func_8001C020 = 0x8001C020;     /* view matrix */
func_800016F8 = 0x800016F8;     /* view-projection product */
func_80001724 = 0x80001724;     /* normalisation into the frame record */
perspective_matrix = 0x80047B50;
view_matrix = 0x80047B90;

ASSERT(((perspective_matrix + 0x8000) >> 16) == ((view_matrix + 0x8000) >> 16),
       "the product call builds both matrix addresses from one upper half")

SECTIONS
{
    . = 0x80801000;
    .patch : { *(.patch) }
    /DISCARD/ : { *(*) }
}
