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

#endif
