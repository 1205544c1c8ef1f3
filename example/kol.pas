unit kol;

{ The main unit of the example library: it pulls in the others. }

interface

{$I delphidef.inc}

uses
  Windows, SysUtils, types, tools, winbits;

function Describe(const P: Types.TKolPoint): string;
function Spread(const A, B, C: Types.TKolPoint): Integer;
function MaxOf(A, B: Integer): Integer;
function ThirdWay(const A, B: Types.TKolPoint): Types.TKolPoint;

implementation

function Spread(const A, B, C: Types.TKolPoint): Integer;
begin
  Result := MaxOf(Tools.Distance2(A, B), MaxOf(Tools.Distance2(B, C), Tools.Distance2(A, C)));
end;

function Describe(const P: Types.TKolPoint): string;
begin
  Result := Format('(%d, %d)', [P.X, P.Y]);
end;

function ThirdWay(const A, B: Types.TKolPoint): Types.TKolPoint;
begin
  { A third of the way from A to B, rounded as Windows rounds. }
  Result := Types.MakePoint(A.X + winbits.ThirdOf(B.X - A.X), A.Y + winbits.ThirdOf(B.Y - A.Y));
end;

{$ifdef asm_version}
{ 32-bit register code: the arguments come in EAX and EDX. }
function MaxOf(A, B: Integer): Integer; assembler;
asm
  PUSH EBX
  MOV EBX, EDX
  CMP EAX, EBX
  JGE @@done
  MOV EAX, EBX
@@done:
  POP EBX
end;
{$else}
function MaxOf(A, B: Integer): Integer;
begin
  if A > B then
    Result := A
  else
    Result := B;
end;
{$endif}

end.
