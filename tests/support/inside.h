// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 ВОК-8150 configurator developers

// The configurator's parts, for the tests and benchmarks that look behind its operations: the
// state of the line, the master's traffic, the files. The window itself has the operations alone.
#pragma once

#include "app/configurator.h"

namespace vok::test {

struct Inside {
    explicit Inside(Configurator& core)
        : instrument(core.instrument),
          controls(core.controls),
          service(core.service),
          session(core.session),
          port(core.port),
          master(core.master),
          refresh(core.refresh),
          connection(core.connection),
          transfer(core.transfer),
          measurement(core.measurement),
          devices(core.devices),
          linkTest(core.linkTest),
          portListing(core.portListing),
          scan(core.scan),
          entry(core.entry),
          files(core.files),
          measurementRecord(core.measurementRecord),
          logRecording(core.logRecording) {}

    TInstrument& instrument;
    Controls& controls;
    ServiceMode& service;
    Session& session;
    ComPort& port;
    ModbusMaster& master;
    FormRefresh& refresh;
    Connection& connection;
    ConfigurationTransfer& transfer;
    Measurement& measurement;
    DeviceServices& devices;
    LinkTest& linkTest;
    PortListing& portListing;
    DeviceScan& scan;
    NumericEntry& entry;
    ConfigurationFiles& files;
    MeasurementRecord& measurementRecord;
    LogRecording& logRecording;
};

}  // namespace vok::test
