"""The resources of a Windows program, read from its file: what Windows reads of it (the
manifest, the icon, the version) without running it.

    resources(path) -> {(type, name): bytes}   type and name as numbers (or strings)
"""

import struct

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24


def resources(path):
    with open(path, 'rb') as f:
        data = f.read()
    pe = struct.unpack_from('<I', data, 0x3C)[0]
    if data[pe:pe + 4] != b'PE\0\0':
        raise ValueError('%s is not a PE file' % path)
    sections, optional_size = struct.unpack_from('<H12xH', data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from('<H', data, optional)[0]
    directories = optional + (112 if magic == 0x20B else 96)
    rsrc_rva, _ = struct.unpack_from('<II', data, directories + 2 * 8)
    table = optional + optional_size

    def offset(rva):
        for i in range(sections):
            vsize, vaddr, rawsize, rawptr = struct.unpack_from('<IIII', data, table + 40 * i + 8)
            if vaddr <= rva < vaddr + max(vsize, rawsize):
                return rawptr + rva - vaddr
        raise ValueError('%s: no section holds %#x' % (path, rva))

    base = offset(rsrc_rva)

    def entries(at):
        named, numbered = struct.unpack_from('<HH', data, base + at + 12)
        for i in range(named + numbered):
            key, target = struct.unpack_from('<II', data, base + at + 16 + 8 * i)
            if key & 0x80000000:
                length = struct.unpack_from('<H', data, base + (key & 0x7FFFFFFF))[0]
                start = base + (key & 0x7FFFFFFF) + 2
                key = data[start:start + 2 * length].decode('utf-16-le')
            yield key, target

    found = {}
    for kind, names in entries(0):
        for name, languages in entries(names & 0x7FFFFFFF):
            for _language, leaf in entries(languages & 0x7FFFFFFF):
                rva, size = struct.unpack_from('<II', data, base + leaf)
                start = offset(rva)
                found[(kind, name)] = data[start:start + size]
    return found
