unit winbits;

{ What only the Windows API answers: this unit needs the Windows units, so
  the library builds for Windows only (on Linux: for Win64). }

interface

uses Windows, types;

function ThirdOf(N: Integer): Integer;
function InBox(const P, TopLeft, BottomRight: Types.TKolPoint): Boolean;
function HasProcessId: Boolean;

implementation

function ThirdOf(N: Integer): Integer;
begin
  { MulDiv of kernel32 rounds to the nearest integer, away from zero at
    the half: a third of 200 is 67, of -100 is -33. }
  Result := MulDiv(N, 1, 3);
end;

function InBox(const P, TopLeft, BottomRight: Types.TKolPoint): Boolean;
var
  Box: TRect;
  Spot: TPoint;
begin
  { user32 counts the right and bottom edges as outside the box. }
  SetRect(Box, TopLeft.X, TopLeft.Y, BottomRight.X, BottomRight.Y);
  Spot.X := P.X;
  Spot.Y := P.Y;
  Result := PtInRect(Box, Spot);
end;

function HasProcessId: Boolean;
begin
  Result := GetCurrentProcessId <> 0;
end;

end.
