// A list box as assistive technology meets it: a list whose items are its lines, as the
// platform's list box reads. Qt would show the table behind it, a table of one column with a
// header cell numbering each row.
#pragma once

namespace vcl {

// Has Qt ask this back end for the interface of every TLinesView; once is enough.
void InstallLinesAccessible();

}  // namespace vcl
