/* The delay import libraries' import address tables (delay_import_library.py),
   which __delayLoadHelper2 writes at each function's first call: in a section
   of their own, writable, as .idata is not from GNU ld 2.44 on. Each DLL's
   table in its library's member order, as .idata$4 holds the names it
   parallels. */
SECTIONS
{
  .didat BLOCK(__section_alignment__) :
  {
    KEEP (SORT(*)(.didat$5))
  }
}
INSERT AFTER .idata;
