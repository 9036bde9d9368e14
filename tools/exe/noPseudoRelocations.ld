/* Linked with the objects that replace the C runtime's relocator by one with
   nothing to do (src/vcl/libraryErrors.cpp): the link stops where ld made
   runtime pseudo relocations (data taken from a DLL without being declared
   imported), which nothing would patch at start-up. */
ASSERT(__rt_psrelocs_size == 0, "runtime pseudo relocations, which this program's start-up does not patch: declare the DLL's data __declspec(dllimport)")
