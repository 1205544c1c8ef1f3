program hello;

{ A small console program in the manner of a KOL application, built on the
  ported example library where the library was installed: with the stock
  compiler command ("fpc -Twin64 -Mdelphi hello.dpr", no fpc.cfg beside it),
  or with Lazarus as the project hello.lpi. The handler is assigned as
  Delphi mode assigns it, without @, so a build in another mode fails. }

{$APPTYPE CONSOLE}

uses
  Windows, kol, koltypes, koltools, kolwinbits;

type
  TPointText = function(const P: TKolPoint): string;

var
  Show: TPointText;
  A, B: TKolPoint;
begin
  Show := Describe;
  A := MakePoint(3, 4);
  B := Mirror(A);
  WriteLn('hello from ', Show(A), ' and ', Show(B));
  WriteLn('spread: ', Spread(A, B, MakePoint(0, 0)));
  WriteLn('a third of the way: ', Show(ThirdWay(MakePoint(0, 0), MakePoint(200, -100))));
  WriteLn('in the box: ', InBox(A, MakePoint(0, 0), MakePoint(4, 5)));
  WriteLn('process id: ', HasProcessId);
  WriteLn('pointer size: ', SizeOf(Pointer));
end.
