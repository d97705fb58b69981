// The batch files of the backup tab as the DOS console wrote them, line by
// line, for the floppy drive (A:) and for the USB stick (D:). Shared by the
// test of the line tables and by the end-to-end test of the written files.
#pragma once

#include <string>
#include <vector>

namespace test_support {

struct ExpectedBatch {
  const char* action;  // the entry's text on the tab
  bool usb_on;
  std::vector<std::string> lines;  // the action's own lines, without the trailer
  bool trailer;
};

inline const std::vector<std::string>& ExpectedTrailer() {
  static const std::vector<std::string> lines = {
      "goto tbend", ":tberror", "echo ERROR in generated c:\\bin\\temp.bat (check it out)", "Pause", ":tbend",
  };
  return lines;
}

inline const std::vector<ExpectedBatch>& ExpectedBatches() {
  static const std::vector<ExpectedBatch> batches = {
      {"Backup system", false,
       {"md a:\\bin", "copy c:\\bin\\*.* a:\\bin", "copy c:\\config.sys a:\\", "copy c:\\autoexec.bat a:\\",
        "md a:\\vxwork_c", "copy c:\\vxwork\\*.msg a:\\vxwork_c", "copy c:\\vxwork\\*.cfg a:\\vxwork_c"},
       true},
      {"Backup system", true,
       {"md d:\\bin", "copy c:\\bin\\*.* d:\\bin", "copy c:\\config.sys d:\\", "copy c:\\autoexec.bat d:\\",
        "md d:\\vxwork_c", "copy c:\\vxwork\\*.msg d:\\vxwork_c", "copy c:\\vxwork\\*.cfg d:\\vxwork_c"},
       true},
      {"Backup programma's", false,
       {"md a:\\vxwork", "copy c:\\vxwork\\*.usr a:\\vxwork", "copy c:\\vxwork\\*.mc a:\\vxwork"},
       true},
      {"Backup programma's", true,
       {"md d:\\vxwork", "copy c:\\vxwork\\*.usr d:\\vxwork", "copy c:\\vxwork\\*.mc d:\\vxwork"},
       true},
      {"Restore programma's", false,
       {"echo --- OLD WEIGHING PROGRAMS WILL BE LOADED ---", "echo ---       press CTRL-C to stop !!!       ---",
        "pause", "md c:\\vxwork", "copy a:\\vxwork\\*.usr c:\\vxwork", "copy a:\\vxwork\\*.mc c:\\vxwork"},
       true},
      {"Restore programma's", true,
       {"echo --- OLD WEIGHING PROGRAMS WILL BE LOADED ---", "echo ---       press CTRL-C to stop !!!       ---",
        "pause", "md c:\\vxwork", "copy d:\\vxwork\\*.usr c:\\vxwork", "copy d:\\vxwork\\*.mc c:\\vxwork"},
       true},
      {"Install diskette", false,
       {"cd a:\\", "if exist a:\\install.bat goto batinstall", "echo NO A:\\INSTALL !!!", "pause", "goto tbend",
        ":batinstall", "a:", "cd\\", "call install"},
       true},
      {"Install diskette", true,
       {"cd d:\\", "if exist d:\\install.bat goto batinstall", "echo NO D:\\INSTALL !!!", "pause", "goto tbend",
        ":batinstall", "d:", "cd\\", "call install"},
       true},
      {"Update CPU-software", false, {"cd c:\\bin", "mirror flash_a.xts"}, false},
      {"Update CPU-software", true, {"cd c:\\bin", "mirror flash_d.xts"}, false},
      {"USB stick aanzetten", false,
       {"cd c:\\usb", "ctload USBASPI.SYS /V", "if errorlevel 1 goto NOUSB", "set USB=ON",
        "if (%USBDISK%)==(DONE) goto tbend", "set USBDISK=DONE", "ctload ASPIDISK.SYS /D", "goto tbend", ":NOUSB",
        "set USB=OFF"},
       true},
      {"USB stick uitzetten", true, {"FDAPM COLDBOOT"}, true},
  };
  return batches;
}

// The bytes of the file: every line ends in CR LF.
inline std::string ExpectedBatchText(const ExpectedBatch& batch) {
  std::string text;
  for (const std::string& line : batch.lines) text += line + "\r\n";
  if (batch.trailer)
    for (const std::string& line : ExpectedTrailer()) text += line + "\r\n";
  return text;
}

}  // namespace test_support
