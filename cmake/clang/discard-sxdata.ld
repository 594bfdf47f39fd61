/* GNU ld knows no SafeSEH table and would load an object's .sxdata (the
   handlers it registers) as data below the image base: it is dropped. */
SECTIONS
{
  /DISCARD/ : { *(.sxdata) }
}
INSERT AFTER .text;
