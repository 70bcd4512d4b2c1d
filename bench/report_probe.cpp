// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The report probe of vok8150-bench: makes the commissioning report of one instrument (the demo
// instrument's image, compared with a reference that differs in two settings) as the window and the
// batch make it: the content, the PDF drawn with the built-in font, the file written whole. Prints
// "report <ms>" for each of the runs (the first includes loading the font) and "save <ms>" for
// saving the same image as a configuration file, the yardstick of a file written by the program.
#include <unistd.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/configuration_file.h"
#include "app/report_content.h"
#include "configured_image.h"
#include "report_document.h"
#include "simulator.h"
#include "store/file_store.h"

namespace {

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    const int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    char folder[] = "/tmp/vok8150-report-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    const std::string pdf = std::string(folder) + "/report.pdf";
    const std::string saved = std::string(folder) + "/saved.vokcfg.json";

    vok::TInstrument in;
    in.SelectLayout(vok::sim::DefaultVersion);
    in.ED = vok::sim::ConfiguredImage(vok::sim::DefaultVersion, 1, 3);
    in.EdFrom = vok::EditedFrom::Read;
    vok::ReportReference reference{"эталон.vokcfg.json", in.ED};
    reference.image[12] ^= 1;
    reference.image[144] = 2;

    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        vok::ReportRequest request;
        request.instrument = &in;
        request.identity = {"/dev/ttyUSB0", 1, "19200", vok::VersionText(in.Version)};
        request.tag = "TIC-101";
        request.operatorName = "Иванов И. И.";
        request.reference = reference;
        const vok::ReportSheet sheet{vok::MakeInstrumentReport(request), QImage()};
        const QByteArray bytes = vok::ReportPdf({&sheet, 1}, QString::fromStdString(sheet.content.title));
        std::string problem;
        if (bytes.isEmpty() ||
            !vok::WriteWholeFile(
                pdf, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), problem))
            return 1;
        std::printf("report %.3f\n", MsSince(start));

        const auto save = std::chrono::steady_clock::now();
        if (!vok::WriteWholeFile(saved, vok::ConfigurationText(in), problem)) return 1;
        std::printf("save %.3f\n", MsSince(save));
    }
    std::remove(pdf.c_str());
    std::remove(saved.c_str());
    rmdir(folder);
    return 0;
}
