#!/usr/bin/env bash
# Runs scripts/check_layers (path in $1) against small trees: each breach of
# the layering rules fails it and names the file and line; allowed includes
# pass. Exits 1 on the first case that behaves otherwise.
set -uo pipefail

check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case NAME EXPECT(pass|fail) FILE INCLUDE [EXPECTED-OUTPUT-PIECE]
run_case() {
  local name=$1 expect=$2 file=$3 include=$4 piece=${5:-}
  local tree="$work/$name"
  mkdir -p "$tree/src/core" "$tree/platform"
  printf '#include "core/vxAST.h"\n#include <QString>\n' >"$tree/src/core/base.cpp"
  mkdir -p "$tree/$(dirname "$file")"
  printf '// a file\n#include <QList>\n%s\n' "$include" >"$tree/$file"
  local out rc
  out=$(bash "$check" "$tree" 2>&1)
  rc=$?
  if [ "$expect" = pass ] && [ $rc -ne 0 ]; then
    echo "FAIL $name: expected to pass, got: $out"
    failures=$((failures + 1))
  elif [ "$expect" = fail ] && [ $rc -eq 0 ]; then
    echo "FAIL $name: expected the check to fail"
    failures=$((failures + 1))
  elif [ -n "$piece" ] && [[ $out != *"$piece"* ]]; then
    echo "FAIL $name: output lacks \"$piece\": $out"
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

run_case clean                 pass src/core/vxThing.cpp  '#include "metadata/vxMetadataObjects.h"'
run_case widget_in_core        fail src/core/vxThing.cpp  '#include <QWidget>'  'src/core/vxThing.cpp:3: GUI include <QWidget>'
run_case module_path_in_core   fail src/core/vxThing.h    '#include <QtWidgets/QLabel>'  'src/core/vxThing.h:3'
run_case gui_in_metadata       fail src/metadata/x.cpp    '#include <QPainter>'  'src/metadata/x.cpp:3'
run_case gui_in_platform       fail platform/X.cpp        '#  include <QGuiApplication>'  'platform/X.cpp:3'
run_case gui_in_dialect        fail src/dialects/d/S.cpp  '#include <QColor>'  'src/dialects/d/S.cpp:3'
run_case gui_in_editor         fail src/editor/Doc.cpp    '#include <QTextDocument>'  'src/editor/Doc.cpp:3'
run_case widget_area_in_model  fail src/model/M.cpp       '#include "builder/vxBuilder.h"'  'widget-area include'
run_case gui_in_test           fail tests/core/ast/t.cpp  '#include <QApplication>'  'tests/core/ast/t.cpp:3'
run_case dialect_in_core       fail src/core/vxThing.cpp  '#include "dialects/universal/UNIVERSALPars.h"'  'above the core layer'
run_case src_in_platform       fail platform/X.h          '#include "core/vxAST.h"'  'platform/ includes nothing of src/'
run_case widgets_in_builder    pass src/builder/B.cpp     '#include <QWidget>'
run_case widgets_in_common     pass src/widgets/G.cpp     '#include <QPainter>'
run_case common_widgets_in_model fail src/model/M.cpp     '#include "widgets/vxQBGraphics.h"'  'widget-area include'
run_case widgets_in_editor_ui  pass src/editor/widgets/E.cpp '#include <QPlainTextEdit>'
run_case widget_tests          pass tests/builder/t.cpp   '#include <QApplication>'
run_case dialect_in_dialects   pass src/dialects/vxStartup.cpp '#include "dialects/universal/vxUniversalSynProvider.h"'

# The project's own tree keeps the rules.
if out=$(bash "$check" 2>&1); then
  echo "ok   project_tree"
else
  echo "FAIL project_tree: $out"
  failures=$((failures + 1))
fi

[ $failures -eq 0 ]
