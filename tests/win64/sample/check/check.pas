program check;

{ Built against the ported sample library and run under Wine. }

{$apptype console}

uses
  kol, kolsysbits;

begin
  writeln(kol.Report);
  writeln('larger: ', Larger(3, 8));
  writeln('user message: ', kolsysbits.UserMessage(5));
  writeln('process id: ', kolsysbits.HasProcessId);
  writeln('tick count: ', kolsysbits.TickCountRuns);
  writeln('pointer size: ', SizeOf(Pointer));
end.
