program check;

{ Built for Win64 against the ported example library and run under Wine.
  It also uses the compiler's Classes, which needs the run-time library's
  unit Types: only because the library's Types is renamed do the two fit in
  one program. }

{$apptype console}

uses
  Classes, kol, koltypes, kolwinbits;

var
  Names: TStringList;
begin
  Names := TStringList.Create;
  Names.Add(Describe(MakePoint(3, 4)));
  WriteLn(Names[0], ' ', Spread(MakePoint(0, 0), MakePoint(3, 4), MakePoint(1, 1)));
  WriteLn('a third of the way: ', Describe(ThirdWay(MakePoint(0, 0), MakePoint(200, -100))));
  WriteLn('in the box: ', InBox(MakePoint(1, 1), MakePoint(0, 0), MakePoint(2, 2)),
    ' ', InBox(MakePoint(2, 1), MakePoint(0, 0), MakePoint(2, 2)));
  WriteLn('process id: ', HasProcessId);
  WriteLn('pointer size: ', SizeOf(Pointer));
  Names.Free;
end.
