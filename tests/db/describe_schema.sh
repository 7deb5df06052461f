#!/bin/sh
# Describes a database's schema with the sqlite3 tool, one fact a line, for comparing two files:
#   describe_schema.sh FILE ordered    columns in their stored order (a newly created file)
#   describe_schema.sh FILE unordered  columns by name (files upgraded from older layouts)
#   describe_schema.sh FILE text       each CREATE statement with its white space normalised
set -eu
db=$1
mode=${2:-ordered}
case $mode in
  ordered) column_order="p.cid" ;;
  unordered) column_order="p.name" ;;
  text)
    sqlite3 "$db" "SELECT sql || ';;' FROM sqlite_master WHERE sql IS NOT NULL ORDER BY type, name" |
      awk 'BEGIN { RS = ";;\n" } { gsub(/[ \t\n]+/, " "); gsub(/\( /, "("); gsub(/ \)/, ")"); gsub(/ ,/, ","); print }'
    exit 0 ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac
sqlite3 -separator '|' "$db" "
SELECT 'table', name FROM sqlite_master WHERE type = 'table' ORDER BY name;
SELECT 'column', m.name, p.name, p.type, p.\"notnull\", quote(p.dflt_value), p.pk
  FROM sqlite_master m, pragma_table_info(m.name) p WHERE m.type = 'table' ORDER BY m.name, $column_order;
SELECT 'index', m.name, il.name, il.\"unique\", il.origin, ii.seqno, ii.name, ii.\"desc\"
  FROM sqlite_master m, pragma_index_list(m.name) il, pragma_index_xinfo(il.name) ii
  WHERE m.type = 'table' AND ii.key = 1 ORDER BY m.name, il.name, ii.seqno;
SELECT 'foreign key', m.name, f.\"from\", f.\"table\", f.\"to\", f.on_update, f.on_delete, f.\"match\"
  FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name, f.\"from\";
"
