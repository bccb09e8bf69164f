#pragma once
// The importer's reading result as bytes, for the import harness: fuzz_import_reader reads a file
// with the importer's own Read_Stage in a process of its own and writes the result to its
// standard output; the harness reads it back.
//   QByteArray bytes = Pack(read);          Unpack(bytes, read)  false if the bytes are cut short
// The reader's answer on stdout: 'R' and the packed mesh, or 'E' and the reason.

#include <QByteArray>

#include "import/mesh.h"

QByteArray Pack(const Read_Result& read);
bool Unpack(const QByteArray& bytes, Read_Result& read);
