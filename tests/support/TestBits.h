/* The pointer size of the build, as text. The test ProgIDs, and the keys
   named after them, carry it ("QuenzelTest32.Application",
   "QuenzelTest64.Application"): on 64-bit Windows HKEY_CLASSES_ROOT holds
   one ProgID key for both registry views, and HKEY_CURRENT_USER\Software is
   one for both, so only names of their own let the 32- and 64-bit suites run
   at once on one machine. Comments write such a name "QuenzelTest<bits>.X".
   Plain C, for the resource scripts as well. */
#ifndef QUENZEL_TEST_BITS_H
#define QUENZEL_TEST_BITS_H

/* A fixture built for the other pointer size is given the suite's. */
#ifndef TEST_BITS
#ifdef _WIN64
#define TEST_BITS "64"
#else
#define TEST_BITS "32"
#endif
#endif

/* The fixtures' GUIDs carry it too, as the first two digits of their last
   group ({5A17C0DE-3000-4000-8000-320000000010}): COM may look up a class in
   both registry views (Wine's ProgIDFromCLSID does). TEST_BITS_BYTE is those
   digits as the byte of a GUID structure. */
#ifndef TEST_BITS_BYTE
#ifdef _WIN64
#define TEST_BITS_BYTE 0x64
#else
#define TEST_BITS_BYTE 0x32
#endif
#endif

#endif
